/*
 * Decodes PNG bytes once with FLTK and keeps each result, and each scaled copy, in one
 * process-wide map keyed by the image's type, id, byte pointer, size and target size. DecodedImage
 * goes through Original, which stores the image at its own size under width and height 0, then
 * stores other sizes as copies of it; AlertIcon asks for an embedded icon at 32 by 32.
 */
#include "platform/host/fltk/FltkImages.h"

#include <FL/Fl_PNG_Image.H>

#include <map>
#include <memory>
#include <tuple>

#include "platform/host/fltk/EmbeddedIcons.h"

namespace fltkhost {
namespace {

using ImageKey = std::tuple<ResType, ResID, const UInt8*, std::size_t, int, int>;

// Entries are never erased, so returned pointers stay valid as long as the map lives.
std::map<ImageKey, std::unique_ptr<Fl_Image>>& Cache() {
    static std::map<ImageKey, std::unique_ptr<Fl_Image>> cache;
    return cache;
}

// The decoded image at its own size; null (and remembered as such) when the
// bytes are not a PNG.
Fl_Image* Original(const PP::ImageRef& image) {
    const ImageKey key{image.type, image.id, image.bytes, image.size, 0, 0};
    auto found = Cache().find(key);
    if (found != Cache().end()) return found->second.get();
    std::unique_ptr<Fl_Image> decoded;
    // The upper bound keeps the length within the int that Fl_PNG_Image takes.
    if (image.bytes != nullptr && image.size > 0 && image.size < 0x7FFFFFFF) {
        decoded = std::make_unique<Fl_PNG_Image>(nullptr, image.bytes, static_cast<int>(image.size));
        if (decoded->fail() != 0 || decoded->w() <= 0 || decoded->h() <= 0) decoded.reset();
    }
    return Cache().emplace(key, std::move(decoded)).first->second.get();
}

}  // namespace

Fl_Image* DecodedImage(const PP::ImageRef& image, int w, int h) {
    Fl_Image* original = Original(image);
    if (original == nullptr || w <= 0 || h <= 0) return nullptr;
    // A 32 by 32 request for a 32 by 32 PNG returns the original itself, with no copy cached.
    if (original->w() == w && original->h() == h) return original;
    const ImageKey key{image.type, image.id, image.bytes, image.size, w, h};
    auto found = Cache().find(key);
    if (found != Cache().end()) return found->second.get();
    return Cache().emplace(key, std::unique_ptr<Fl_Image>(original->copy(w, h))).first->second.get();
}

Fl_Image* AlertIcon(PP::AlertKind kind) {
    const EmbeddedFile& file = kind == PP::AlertKind::Stop      ? kStopIconPng
                               : kind == PP::AlertKind::Caution ? kCautionIconPng
                                                                : kNoteIconPng;
    PP::ImageRef ref;
    ref.bytes = file.bytes;
    ref.size = file.size;
    return DecodedImage(ref, 32, 32);
}

}  // namespace fltkhost
