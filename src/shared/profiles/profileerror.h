// Failures of the profile storage that are not turned into a result: a file
// that exists but cannot be read, a write that fails, a folder that cannot be
// created. Registry failures arrive as RegistryError.
#pragma once

#include <stdexcept>
#include <string>

class ProfileStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
