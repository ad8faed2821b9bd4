/*
 * Keeps one registered copy of the import entry points for later lookups.
 */
#include "app/ImportLink.h"

namespace {

ImportLink gLink;

}  // namespace

void RegisterImportLink(const ImportLink& link) { gLink = link; }

const ImportLink& GetImportLink() { return gLink; }
