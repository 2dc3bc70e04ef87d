/*
 * Turns text with XML-like tags into a list of text and silence events, where a text event carries
 * the prosody in force for it. Reader::Run walks the input once and asks ReadMarkup at "<" and
 * ReadReference at "&"; they report the length they recognised, or nothing, and then the character
 * stays as text. Apply keeps a stack of open tags with their prosody. Text gathers in Pending_
 * until the prosody changes, a silence comes or the input ends, so malformed input is never
 * refused, only read aloud as written.
 */
#include "speech/sapi_xml.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace tovik::sapi {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
}

bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

// Changes ASCII letters only, which is enough for tag and attribute names, as IsNameChar admits no
// others.
std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return r;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Above the 16-bit range a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// A reference at s[i] == '&': its length and its text, or nothing when it
// is not a well-formed reference.
std::optional<std::pair<size_t, std::u16string>> ReadReference(std::u16string_view s, size_t i) {
  size_t j = i + 1;
  std::u16string text;
  if (j < s.size() && s[j] == u'#') {
    ++j;
    bool hex = j < s.size() && s[j] == u'x';
    if (hex) ++j;
    uint32_t cp = 0;
    size_t digits = 0;
    // Takes up to nine digits so that a number longer than eight is noticed and refused below.
    // Eight digits fit into 32 bits even in hexadecimal; a ninth may wrap, but that value is
    // dropped.
    for (; j < s.size() && digits <= 8; ++j, ++digits) {
      char16_t c = s[j];
      int d;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (digits == 0 || digits > 8 || j >= s.size() || s[j] != u';') return std::nullopt;
    // Zero, lone surrogates and values past 0x10FFFF cannot stand as characters, so such a
    // reference is not converted.
    bool valid = cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    if (!valid) return std::nullopt;
    AppendCodePoint(text, cp);
    // The length runs from the "&" through the ";": "&#x41;" gives 6 and "A".
    return std::make_pair(j + 1 - i, text);
  }
  // The names include their semicolon, so "&amp" without one is not a reference. Case counts too.
  static const std::pair<std::u16string_view, char16_t> named[] = {
      {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
  for (const auto& [name, ch] : named) {
    if (s.substr(j, name.size()) == name) return std::make_pair(1 + name.size(), std::u16string(1, ch));
  }
  return std::nullopt;
}

enum class MarkupKind { StartTag, EndTag, Skipped, CData, Blank };

struct Markup {
  MarkupKind Kind = MarkupKind::Skipped;
  // Counted from the "<" in UTF-16 units. It is above zero for whatever ReadMarkup returns, which
  // keeps Run moving forward.
  size_t Length = 0;
  std::u16string Name;                                                // lower case
  bool Empty = false;                                                 // <name .../>
  std::vector<std::pair<std::u16string, std::u16string>> Attributes;  // names lower case
  std::u16string Text;                                                // CDATA content
};

// Well-formed markup at s[i] == '<', or nothing (then the "<" is text).
std::optional<Markup> ReadMarkup(std::u16string_view s, size_t i) {
  Markup m;
  std::u16string_view rest = s.substr(i);
  // Matched to the letter, and before the general tag rules: those would refuse it, as "pause" has
  // no "=" and value.
  static constexpr std::u16string_view GreatPause = u"<great pause />";
  if (rest.substr(0, GreatPause.size()) == GreatPause) {
    m.Kind = MarkupKind::Blank;
    m.Length = GreatPause.size();
    return m;
  }
  if (rest.substr(0, 4) == u"<!--") {
    // The search starts behind the opening, so the dashes of "<!-->" do not also serve as its end.
    size_t end = rest.find(u"-->", 4);
    if (end == std::u16string_view::npos) return std::nullopt;
    m.Kind = MarkupKind::Skipped;
    m.Length = end + 3;
    return m;
  }
  if (rest.substr(0, 9) == u"<![CDATA[") {
    size_t end = rest.find(u"]]>", 9);
    if (end == std::u16string_view::npos) return std::nullopt;
    m.Kind = MarkupKind::CData;
    // Copied as it stands: tags and references inside are not read.
    m.Text = std::u16string(rest.substr(9, end - 9));
    m.Length = end + 3;
    return m;
  }
  if (rest.substr(0, 2) == u"<?") {
    if (rest.size() < 3 || !IsNameStart(rest[2])) return std::nullopt;
    size_t end = rest.find(u"?>", 2);
    if (end == std::u16string_view::npos) return std::nullopt;
    m.Kind = MarkupKind::Skipped;
    m.Length = end + 2;
    return m;
  }
  size_t j = 1;
  bool endTag = j < rest.size() && rest[j] == u'/';
  if (endTag) ++j;
  if (j >= rest.size() || !IsNameStart(rest[j])) return std::nullopt;
  size_t nameStart = j;
  while (j < rest.size() && IsNameChar(rest[j])) ++j;
  m.Name = Lower(rest.substr(nameStart, j - nameStart));
  if (endTag) {
    while (j < rest.size() && IsSpace(rest[j])) ++j;
    if (j >= rest.size() || rest[j] != u'>') return std::nullopt;
    m.Kind = MarkupKind::EndTag;
    m.Length = j + 1;
    return m;
  }
  m.Kind = MarkupKind::StartTag;
  for (;;) {
    // Shows afterwards whether blanks were passed. In <rate speed="1"absspeed="2"> there are none
    // before the second name, so the whole tag becomes text.
    size_t spaceStart = j;
    while (j < rest.size() && IsSpace(rest[j])) ++j;
    if (j >= rest.size()) return std::nullopt;
    if (rest[j] == u'>') {
      m.Length = j + 1;
      return m;
    }
    if (rest[j] == u'/') {
      if (j + 1 < rest.size() && rest[j + 1] == u'>') {
        m.Empty = true;
        m.Length = j + 2;
        return m;
      }
      return std::nullopt;
    }
    // an attribute must be set apart from what precedes it
    if (j == spaceStart || !IsNameStart(rest[j])) return std::nullopt;
    size_t an = j;
    while (j < rest.size() && IsNameChar(rest[j])) ++j;
    std::u16string attrName = Lower(rest.substr(an, j - an));
    while (j < rest.size() && IsSpace(rest[j])) ++j;
    if (j >= rest.size() || rest[j] != u'=') return std::nullopt;
    ++j;
    while (j < rest.size() && IsSpace(rest[j])) ++j;
    if (j >= rest.size() || (rest[j] != u'"' && rest[j] != u'\'')) return std::nullopt;
    char16_t quote = rest[j++];
    std::u16string value;
    for (;;) {
      if (j >= rest.size()) return std::nullopt;
      char16_t c = rest[j];
      if (c == quote) break;
      // Stricter than running text: a bare "<" or an "&" that starts no reference makes the whole
      // tag text. A ">" or the other kind of quote is an ordinary character here.
      if (c == u'<') return std::nullopt;
      if (c == u'&') {
        auto ref = ReadReference(rest, j);
        if (!ref) return std::nullopt;
        value += ref->second;
        j += ref->first;
        continue;
      }
      value += c;
      ++j;
    }
    ++j;  // closing quote
    m.Attributes.emplace_back(std::move(attrName), std::move(value));
  }
}

// The integer at the start of an attribute value (blanks and a sign
// allowed), held to a range that cannot overflow.
std::optional<int> ReadNumber(std::u16string_view v) {
  size_t i = 0;
  while (i < v.size() && IsSpace(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) negative = v[i++] == u'-';
  int64_t n = 0;
  size_t digits = 0;
  // Held to a billion at every step, so neither the 64-bit product nor the final int can overflow.
  // Whatever follows the digits is ignored: "-5%" gives -5.
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i, ++digits)
    n = std::min<int64_t>(n * 10 + (v[i] - u'0'), 1000000000);
  if (digits == 0) return std::nullopt;
  return static_cast<int>(negative ? -n : n);
}

// Good for one Run only: the events are moved out at the end and the scopes are left as they were.
class Reader {
 public:
  std::vector<SpeechEvent> Run(std::u16string_view s) {
    // The bottom scope holds the default prosody. It is never removed, so Current() has something
    // to return however many end tags come.
    Scopes_.push_back({u"", ProsodyState{}});
    size_t i = 0;
    while (i < s.size()) {
      char16_t c = s[i];
      if (c == u'<') {
        if (auto m = ReadMarkup(s, i)) {
          Apply(*m);
          i += m->Length;
          continue;
        }
      } else if (c == u'&') {
        if (auto ref = ReadReference(s, i)) {
          // The decoded text goes straight to the output and is not scanned again, so
          // "&lt;rate&gt;" is spoken text and not a tag.
          AppendText(ref->second);
          i += ref->first;
          continue;
        }
      }
      // Starts one past i, so that a "<" or "&" that was refused above is taken as text and the
      // loop cannot stand still.
      size_t j = i + 1;
      while (j < s.size() && s[j] != u'<' && s[j] != u'&') ++j;
      AppendText(s.substr(i, j - i));
      i = j;
    }
    Flush();
    return std::move(Events_);
  }

 private:
  struct Scope {
    std::u16string Name;
    ProsodyState State;
  };

  ProsodyState& Current() { return Scopes_.back().State; }

  void AppendText(std::u16string_view text) {
    if (text.empty()) return;
    // Pending_ holds text of a single prosody. States are compared by value, so a tag that changes
    // nothing does not split the text around it.
    if (!Pending_.empty() && !(PendingState_ == Current())) Flush();
    if (Pending_.empty()) PendingState_ = Current();
    Pending_ += text;
  }

  void Flush() {
    if (Pending_.empty()) return;
    if (!Events_.empty() && Events_.back().Kind == SpeechEventKind::Text &&
        Events_.back().State == PendingState_) {
      Events_.back().Text += Pending_;
    } else {
      SpeechEvent e;
      e.Kind = SpeechEventKind::Text;
      e.Text = std::move(Pending_);
      e.State = PendingState_;
      Events_.push_back(std::move(e));
    }
    // A moved-from string may still hold something, and an empty Pending_ is what marks that
    // nothing is waiting.
    Pending_.clear();
  }

  // Works on a copy and applies attributes in the order written, relative ones to the value
  // reached so far: absspeed="3" speed="2" gives 3 and then 5, held to the limits at both steps.
  // Tags other than rate, pitch and volume return the state unchanged, as do values without a
  // number.
  static ProsodyState Changed(const Markup& m, ProsodyState st) {
    for (const auto& [name, value] : m.Attributes) {
      auto n = ReadNumber(value);
      if (!n) continue;
      if (m.Name == u"rate") {
        if (name == u"absspeed") {
          st.Rate = std::clamp(*n, MinRate, MaxRate);
          st.RateIsAbsolute = true;
        } else if (name == u"speed")
          st.Rate = std::clamp(st.Rate + *n, MinRate, MaxRate);
      } else if (m.Name == u"pitch") {
        if (name == u"absmiddle")
          st.Pitch = std::clamp(*n, MinPitch, MaxPitch);
        else if (name == u"middle")
          st.Pitch = std::clamp(st.Pitch + *n, MinPitch, MaxPitch);
      } else if (m.Name == u"volume") {
        if (name == u"level") st.Volume = std::clamp(*n, MinVolume, MaxVolume);
      }
    }
    return st;
  }

  void Apply(const Markup& m) {
    switch (m.Kind) {
      case MarkupKind::Skipped: return;
      case MarkupKind::Blank: AppendText(u" "); return;
      case MarkupKind::CData: AppendText(m.Text); return;
      case MarkupKind::EndTag:
        // Searches from the innermost scope outwards and closes the match with everything opened
        // inside it: with rate and then pitch open, </rate> closes both, and a later </pitch>
        // finds nothing. Stopping above index 0 protects the bottom scope.
        for (size_t k = Scopes_.size(); k-- > 1;) {
          if (Scopes_[k].Name == m.Name) {
            Scopes_.resize(k);
            return;
          }
        }
        return;  // an end without its start changes nothing
      case MarkupKind::StartTag: break;
    }
    if (m.Name == u"silence") {
      for (const auto& [name, value] : m.Attributes) {
        if (name != u"msec") continue;
        if (auto n = ReadNumber(value)) {
          // Text read before the pause must enter the list ahead of it.
          Flush();
          SpeechEvent e;
          e.Kind = SpeechEventKind::Silence;
          // A negative length becomes 0, and the event is still added.
          e.SilenceMs = std::max(*n, 0);
          Events_.push_back(std::move(e));
        }
        // Only the first msec attribute counts, even when it holds no number.
        break;
      }
      // Text inside the element is still spoken. The scope gives its end tag something of its own
      // to close, rather than an outer element of the same name.
      if (!m.Empty) Scopes_.push_back({m.Name, Current()});
      return;
    }
    ProsodyState next = Changed(m, Current());
    // An empty tag has no end, so it alters the enclosing scope itself and lasts until that
    // closes: after <pitch middle="2"/> at the top level, the rest of the input is affected. Any
    // other tag, known or not, opens a scope.
    if (m.Empty)
      Current() = next;
    else
      Scopes_.push_back({m.Name, next});
  }

  std::vector<Scope> Scopes_;
  std::vector<SpeechEvent> Events_;
  std::u16string Pending_;
  // Meaningful only while Pending_ is not empty; it is taken when the first piece arrives.
  ProsodyState PendingState_;
};

}  // namespace

std::vector<SpeechEvent> ReadSapiXml(std::u16string_view markup) { return Reader().Run(markup); }

// Markup characters stay as they are here. Empty text gives no event, as with ReadSapiXml.
std::vector<SpeechEvent> ReadPlainText(std::u16string_view text) {
  std::vector<SpeechEvent> events;
  if (!text.empty()) {
    SpeechEvent e;
    e.Text = std::u16string(text);
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace tovik::sapi
