// Files dropped from a file manager: the text/uri-list FLTK hands over on a
// drop, turned into one 'hfs ' item per local file.
#pragma once

#include <string>
#include <vector>

#include "platform/powerplant/Host.h"

namespace fltkhost {

// Each file:// URI (or plain absolute path) of the list as an item with one
// 'hfs ' flavor: the file's Finder type and creator, its Finder flags and its
// spec. Entries that are not local files are skipped.
std::vector<PP::HostWindowClient::DropItem> DropItemsFromUriList(const std::string& uriList);

// The path a URI names: "file://host/path" or "file:/path" with %XX decoded;
// empty when it is not a local file URI or absolute path.
std::string PathFromUri(const std::string& uri);

}  // namespace fltkhost
