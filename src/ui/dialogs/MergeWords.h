#pragma once

#include "vault/Vault.h"

#include <QString>

namespace tollivar::ui {

// What a merge brought in, in markup, titles only: the titles added, those added under a new
// title as "from → to", and how many were here already. Empty when nothing came in.
QString mergedWords(const MergeResult& result);

} // namespace tollivar::ui
