/*
 * Answers registry look-ups from environment variables and built-in defaults. ReadRegistryString
 * joins key and value path, cuts the result at its last backslash and hands both parts to
 * LookupRegistryValue, which matches them in lower case against the proofing-tools tree;
 * FormatRegistryValue then writes the value found into the caller's buffer. A look-up that fails
 * at some step ends as null with the buffer untouched. No state is kept between calls, so a
 * changed variable counts from the next look-up on.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "spell_engine.h"

namespace muldo {

namespace {

// Must stay in lower case, because LookupRegistryValue lowers the key before it compares.
const char kProofingTools[] = "software\\microsoft\\shared tools\\proofing tools\\";
const char kHunspellLibrary[] = "libhunspell-1.7.so.0";

// Folds ASCII letters only, so the result does not depend on the locale and other bytes pass
// unchanged.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The value of an environment variable; nullopt when it is not set. An empty
// value means "absent" and is returned as such for the caller to decide.
std::optional<std::string> Environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

// Here an empty string turns into an absent value.
std::optional<RegistryValue> StringValue(const std::optional<std::string>& s) {
  if (!s || s->empty()) return std::nullopt;
  return RegistryValue{RegistryType::String, *s};
}

// "spelling\<digits>\normal" after the proofing-tools prefix: the language id.
bool SpellingKey(const std::string& rest, std::string& lcid) {
  const std::string head = "spelling\\";
  const std::string tail = "\\normal";
  // Leaves room for at least one character between head and tail, so the two cannot overlap:
  // "spelling\1049\normal" gives "1049".
  if (rest.size() <= head.size() + tail.size()) return false;
  if (rest.compare(0, head.size(), head) != 0) return false;
  if (rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0) return false;
  lcid = rest.substr(head.size(), rest.size() - head.size() - tail.size());
  if (lcid.empty()) return false;
  for (char c : lcid)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<RegistryValue> LookupRegistryValue(RegistryRoot root, const std::string& key,
                                                 const std::string& name) {
  if (root != RegistryRoot::LocalMachine) return std::nullopt;
  std::string k = Lower(key);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  const std::string n = Lower(name);
  const std::size_t prefix = std::strlen(kProofingTools);
  if (k.size() <= prefix || k.compare(0, prefix, kProofingTools) != 0) return std::nullopt;
  const std::string rest = k.substr(prefix);

  if (rest == "custom dictionaries") {
    if (n != "1") return std::nullopt;
    return StringValue(Environment("MULDO_CUSTOM_DICTIONARY"));
  }

  std::string lcid;
  if (!SpellingKey(rest, lcid)) return std::nullopt;
  const bool known = lcid == "1049" || lcid == "1033";
  if (n == "engine") {
    // A variable that is set ends the search even when it is empty: an empty
    // MULDO_SPELL_ENGINE_1049 gives no engine, and MULDO_SPELL_ENGINE is not asked.
    if (auto v = Environment("MULDO_SPELL_ENGINE_" + lcid)) return StringValue(v);
    if (auto v = Environment("MULDO_SPELL_ENGINE")) return StringValue(v);
    // Languages other than 1049 and 1033 have an engine only through the variables.
    return known ? StringValue(std::string(kHunspellLibrary)) : std::nullopt;
  }
  if (n == "dictionary") {
    if (auto v = Environment("MULDO_SPELL_DICTIONARY_" + lcid)) return StringValue(v);
    if (lcid == "1049") return StringValue(std::string("/usr/share/hunspell/ru_RU"));
    if (lcid == "1033") return StringValue(std::string("/usr/share/hunspell/en_US"));
  }
  return std::nullopt;
}

bool FormatRegistryValue(const RegistryValue& value, char* out, int outSize) {
  if (!out || outSize <= 0) return false;
  // A DWORD with fewer than four bytes falls through and is copied as a string.
  if (value.type == RegistryType::Dword && value.data.size() >= 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(value.data.data());
    // The bytes 19 04 00 00 (hex) give 0x0419, written as "1049". The top byte is widened to
    // unsigned first, since shifted as an int it could reach the sign bit.
    uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    std::string text = std::to_string(v);
    if (text.size() + 1 > static_cast<std::size_t>(outSize)) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
  }
  // A string value counts with its terminating NUL; one that does not fit is not read.
  std::size_t n = std::strlen(value.data.c_str());
  if (n + 1 > static_cast<std::size_t>(outSize)) return false;
  std::memcpy(out, value.data.c_str(), n + 1);
  return true;
}

char* ReadRegistryString(RegistryRoot root, const char* key, const char* valuePath, char* out, int outSize) {
  if (!out || outSize <= 0) return nullptr;
  std::unique_ptr<char[]> full = JoinPath(key, valuePath);
  if (!full) return nullptr;
  const char* cut = std::strrchr(full.get(), '\\');
  if (!cut) return nullptr;
  // The key part loses the backslash at the cut, and the name starts right behind it.
  std::string keyPart(full.get(), cut - full.get());
  std::string name(cut + 1);
  std::optional<RegistryValue> value = LookupRegistryValue(root, keyPart, name);
  if (!value) return nullptr;
  return FormatRegistryValue(*value, out, outSize) ? out : nullptr;
}

}  // namespace muldo
