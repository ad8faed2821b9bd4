/*
 * Puts the framework's single-file chooser behind reply-style calls. NavGetReply fills a reply,
 * NavGetFSSpecFromReply takes its first file, and NavGetFSSpec chains the two.
 */
#include "plugins/common/NavChooser.h"

#include <string>

OSErr NavGetReply(NavReplyRecord* reply, unsigned char, unsigned char* prompt, const LFileTypeList& types) {
    if (reply == nullptr) return paramErr;
    UNavServicesDialogs::LFileChooser chooser;
    // The prompt is a Pascal string: its first byte is the length of the text that follows.
    if (prompt) chooser.SetPrompt(std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
    FSSpec chosen;
    reply->selection.clear();
    reply->validRecord = chooser.AskChooseOneFile(types, chosen);
    if (reply->validRecord) reply->selection.push_back(chosen);
    // Cancelling is not an error: the result is 0 with validRecord false and an empty selection.
    return noErr;
}

OSErr NavGetFSSpecFromReply(NavReplyRecord* reply, FSSpec* out) {
    if (reply == nullptr || out == nullptr) return paramErr;
    if (!reply->validRecord || reply->selection.empty()) return kNavReplyHasNoFile;
    *out = reply->selection.front();
    return noErr;
}

OSErr NavGetFSSpec(FSSpec* out, unsigned char* prompt, const LFileTypeList& types) {
    NavReplyRecord reply;
    OSErr result = NavGetReply(&reply, false, prompt, types);
    // A cancel reaches NavGetFSSpecFromReply and comes back as kNavReplyHasNoFile, with out
    // unchanged.
    if (result == noErr) result = NavGetFSSpecFromReply(&reply, out);
    return result;
}

OSErr ChooseInstrumentOrBank(FSSpec* out) {
    static unsigned char prompt[] = "\x21Select a Dorvu Instrument or Bank";
    return NavGetFSSpec(out, prompt, LFileTypeList{FourCC("DRIN"), FourCC("DRBN")});
}
