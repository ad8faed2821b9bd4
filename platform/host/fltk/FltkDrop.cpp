#include "platform/host/fltk/FltkDrop.h"

#include "platform/powerplant/LDragAndDrop.h"

namespace fltkhost {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept literally: "%41" becomes 'A', "%zz" stays
        // as typed.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string PathFromUri(const std::string& uri) {
    std::string rest;
    if (uri.rfind("file://", 0) == 0) {
        rest = uri.substr(7);
        const std::size_t slash = rest.find('/');  // skip the host part ("localhost" or empty)
        if (slash == std::string::npos) return {};
        rest = rest.substr(slash);
    } else if (uri.rfind("file:", 0) == 0) {
        rest = uri.substr(5);
    } else {
        rest = uri;
    }
    if (rest.empty() || rest[0] != '/') return {};
    return PercentDecoded(rest);
}

std::vector<PP::HostWindowClient::DropItem> DropItemsFromUriList(const std::string& uriList) {
    std::vector<PP::HostWindowClient::DropItem> items;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find_first_of("\r\n", start);
        if (end == std::string::npos) end = uriList.size();
        const std::string line = uriList.substr(start, end - start);
        // A CR LF ending yields an empty line between the two characters, and the empty-line test
        // below skips it.
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;  // comments of text/uri-list
        const std::string path = PathFromUri(line);
        HFSFlavor flavor;
        if (path.empty() || !MakeHFSFlavorForPath(path, &flavor)) continue;
        PP::HostWindowClient::DropItem item;
        item.flavors.push_back({flavorTypeHFS, EncodeHFSFlavor(flavor)});
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace fltkhost
