// TweetNaCl for the fake desktop program: the same library the extension ships (Debian's
// node-tweetnacl), or the one TOLLIVAR_TWEETNACL names.
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
export default require(process.env.TOLLIVAR_TWEETNACL ?? "/usr/share/nodejs/tweetnacl/nacl-fast.js");
