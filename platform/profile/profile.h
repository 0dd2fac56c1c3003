#pragma once
// Reading integers from an INI-style key configuration file ("[SECTION]" headers and "KEY=value"
// lines), the way the game's settings file is read.
namespace plat::profile {

// The integer value of `key` in `section` of `fileName`, or `defaultValue` when the file cannot be
// read or holds no such section or key. Section and key names compare without regard to ASCII case;
// the first matching section and the first matching key in it are used. The value is a signed
// decimal number: leading blanks are skipped, an optional sign is taken, and digits are read up to
// the first non-digit (no digits gives 0; a number beyond the range of int saturates). A bare file
// name is looked for in the working directory; backslashes in the name are taken as separators.
int GetInt(const char* section, const char* key, int defaultValue, const char* fileName);

} // namespace plat::profile
