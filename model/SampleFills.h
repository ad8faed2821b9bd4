// The samples a load has taken whose frames the sample store's helper
// threads are still reading. The outermost scope on a thread collects those
// of every instrument loaded in it (all of a bank's), so that the frames of
// one instrument are read while the next instrument's file is; Finish waits
// for them all before the load may end (and the render gate open). The
// store's helper threads wait for more work while the outermost scope lives.
#pragma once

#include <deque>
#include <optional>
#include <unordered_map>

#include "engine/SampleStore.h"
#include "platform/carbon/Files.h"

class CDRE;

class StSampleFills {
public:
    StSampleFills();
    ~StSampleFills();  // waits (without messages) when Finish was not called
    StSampleFills(const StSampleFills&) = delete;
    StSampleFills& operator=(const StSampleFills&) = delete;

    // Loading thread: zone z of slot s in engine plays sample (from file)
    // once its frames are read.
    static void Add(CDRE* engine, int slot, int zone, const TSampleRef& sample, const FSSpec& file);
    // Loading thread: the store's key of file read in form at most
    // frameLimit frames (TSampleStore::KeyOf), asked of the file system once
    // per file and form in the outermost load: a bank's rows name the same
    // files many times.
    static bool KeyOf(const FSSpec& file, SInt32 form, UInt32 frameLimit, TSampleKey* key);
    // The outermost scope waits for what was added: false after "Error
    // loading sample" for each sample whose frames could not be read (its
    // zones then play nothing). Inner scopes leave them to it: true.
    bool Finish();

private:
    struct Pending {
        CDRE* engine;
        int slot, zone;
        TSampleRef sample;
        FSSpec file;
    };
    bool WaitForAll(bool tell);

    // A file read in one form.
    struct FileForm {
        FSSpec file;
        SInt32 form;
        UInt32 frameLimit;
        bool operator==(const FileForm& other) const;
    };
    struct FileFormHash {
        std::size_t operator()(const FileForm& f) const noexcept;
    };

    bool mOutermost;
    std::deque<Pending> mPending;  // a bank's rows: grown without moving what it holds
    std::unordered_map<FileForm, std::optional<TSampleKey>, FileFormHash> mKeys;
};
