#include "cipher/CheckKey.h"

namespace tollivar {

// The labels are part of the check file's format: changing one makes every check file fail.
CheckKey::CheckKey(const Key& master) {
    crypto::hkdfSha256(master.bytes(), "Tollivar vault file check 1", mac_);
    crypto::hkdfSha256(master.bytes(), "Tollivar vault file check key tag 1", tag_);
}

} // namespace tollivar
