// Read-only registry lookup: answers the keys of the proofing tools that the
// converter asks for. The spelling engine is the Hunspell library, the main
// dictionaries are Debian's hunspell-ru and hunspell-en-us; environment
// variables override each value:
//   MULDO_SPELL_ENGINE_<lcid>, else MULDO_SPELL_ENGINE    engine of a language
//   MULDO_SPELL_DICTIONARY_<lcid>                         its main dictionary
//   MULDO_CUSTOM_DICTIONARY                               the user's custom dictionary
// A variable that is set but empty makes its value absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace muldo {

enum class RegistryRoot { LocalMachine, CurrentUser };

enum class RegistryType { String, Dword };

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::string data;  // the string, or the four little-endian bytes of a DWORD
};

// The value of name under key (backslash-separated, case-insensitive), if any.
std::optional<RegistryValue> LookupRegistryValue(RegistryRoot root, const std::string& key,
                                                 const std::string& name);

// Writes a value into out as ReadRegistryString does: a DWORD as decimal text,
// anything else copied. False (nothing written) when it does not fit.
bool FormatRegistryValue(const RegistryValue& value, char* out, int outSize);

// Reads the value at key + "\" + valuePath (split at its last backslash into
// key and value name) into out (at most outSize bytes, NUL included). Returns
// out, or null when nothing was read (nothing is written then).
char* ReadRegistryString(RegistryRoot root, const char* key, const char* valuePath, char* out, int outSize);

}  // namespace muldo
