#pragma once

#include <stdexcept>
#include <string>

namespace tollivar {

// Every failure of the engine is one of these; the message is written for the user to read.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rotor cipher, the sealing layer or the random source failed.
class CipherError : public Error {
public:
    using Error::Error;
};

// A vault, backup or share file is missing, damaged, or could not be written.
class VaultError : public Error {
public:
    using Error::Error;
};

} // namespace tollivar
