// The lenient SAPI XML reader: prosody scopes, clamping, skipped tags and
// text that only looks like markup.
#include <gtest/gtest.h>

#include "speech/sapi_xml.h"

using namespace tovik::sapi;

namespace {

// All text of the events, joined.
std::u16string AllText(const std::vector<SpeechEvent>& events) {
  // Silences are skipped and leave no mark, so texts on both sides of a pause run together in the
  // result.
  std::u16string t;
  for (const auto& e : events)
    if (e.Kind == SpeechEventKind::Text) t += e.Text;
  return t;
}

// Returns the first text event that contains the needle, or null when there is none, so callers
// assert on it before use. The pointer points into the caller's vector and is good only while that
// vector lives unchanged.
const SpeechEvent* TextWith(const std::vector<SpeechEvent>& events, std::u16string_view needle) {
  for (const auto& e : events)
    if (e.Kind == SpeechEventKind::Text && e.Text.find(needle) != std::u16string::npos) return &e;
  return nullptr;
}

}  // namespace

TEST(SapiXmlReader, ReadsTheFormattersParagraphInsideTheEnvelope) {
  auto events = ReadSapiXml(
      u"<xml version=\"1.0\"><sapi> <SILENCE MSEC = \"300\"/>  <PITCH ABSMIDDLE = \"2\"/>  "
      u"<VOLUME LEVEL = \"80\"/>  <RATE ABSSPEED = \"-3\"/> Мама мыла раму. </sapi></xml>");
  ASSERT_GE(events.size(), 2u);
  // the blank before the silence, then the silence, then the text
  size_t s = 0;
  while (s < events.size() && events[s].Kind != SpeechEventKind::Silence) ++s;
  // Stops the test when no silence was found, since the index would then be one past the last
  // event.
  ASSERT_LT(s, events.size());
  EXPECT_EQ(events[s].SilenceMs, 300);
  const SpeechEvent* text = TextWith(events, u"Мама мыла раму.");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->State.Pitch, 2);
  EXPECT_EQ(text->State.Volume, 80);
  EXPECT_EQ(text->State.Rate, -3);
  // A tag that was taken for text would be spoken aloud, so its name must not turn up in any text
  // event.
  EXPECT_EQ(AllText(events).find(u"SILENCE"), std::u16string::npos);
}

TEST(SapiXmlReader, EmptyTagChangesTheRestOfItsScopeAndTagWithContentOnlyItsContent) {
  auto events = ReadSapiXml(
      u"<sapi><rate absspeed=\"5\">а<pitch absmiddle=\"3\"/>б</rate>в"
      u"<volume level=\"40\">г</volume>д</sapi>е");
  struct Expect {
    std::u16string_view text;
    int rate, pitch, volume;
  };
  // The rate element has content, so its 5 covers а and б. The empty pitch tag inside it acts from
  // its place to the end of that element: б has pitch 3, while в is back at 0. The volume of 40
  // reaches г alone.
  const Expect table[] = {
      {u"а", 5, 0, 100}, {u"б", 5, 3, 100}, {u"в", 0, 0, 100},
      {u"г", 0, 0, 40},  {u"д", 0, 0, 100}, {u"е", 0, 0, 100},
  };
  for (const auto& x : table) {
    const SpeechEvent* e = TextWith(events, x.text);
    ASSERT_NE(e, nullptr) << std::string(x.text.begin(), x.text.end());
    EXPECT_EQ(e->State.Rate, x.rate);
    EXPECT_EQ(e->State.Pitch, x.pitch);
    EXPECT_EQ(e->State.Volume, x.volume);
  }
}

TEST(SapiXmlReader, ClampsRatesPitchesAndVolumes) {
  struct Case {
    std::u16string_view markup;
    int rate, pitch, volume;
  };
  // Absolute values are clamped at each tag, not just at the end: -11 becomes -10 and the relative
  // 4 then gives -6, where an unclamped sum would give -7. Rate 8 plus 5 is 13 and is held at 10.
  // The number too long for an int still counts as a large rate, while a word leaves the rate as
  // it was.
  const Case table[] = {
      {u"<rate absspeed=\"130\"/>x", 10, 0, 100},
      {u"<rate absspeed=\"-30\"/>x", -10, 0, 100},
      {u"<rate absspeed=\"8\"/><rate speed=\"5\"/>x", 10, 0, 100},
      {u"<rate absspeed=\"-2\"/><rate speed=\"-3\"/>x", -5, 0, 100},
      {u"<pitch absmiddle=\"100\"/>x", 0, 10, 100},
      {u"<pitch absmiddle=\"-11\"/><pitch middle=\"4\"/>x", 0, -6, 100},
      {u"<volume level=\"150\"/>x", 0, 0, 100},
      {u"<volume level=\"-5\"/>x", 0, 0, 0},
      {u"<rate absspeed=\"99999999999999\"/>x", 10, 0, 100},
      {u"<rate absspeed=\"fast\"/>x", 0, 0, 100},  // not a number: ignored
  };
  for (const auto& c : table) {
    auto events = ReadSapiXml(c.markup);
    // Exactly one event: the empty prosody tags change the state of the text after them but add no
    // event of their own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text, u"x");
    EXPECT_EQ(events[0].State.Rate, c.rate) << std::string(c.markup.begin(), c.markup.end());
    EXPECT_EQ(events[0].State.Pitch, c.pitch);
    EXPECT_EQ(events[0].State.Volume, c.volume);
  }
}

TEST(SapiXmlReader, AnAbsoluteRateHoldsWithinItsScopeOnly) {
  // the rate and whether the voice's base rate still counts, per text
  struct Case {
    std::u16string_view markup;
    std::u16string_view text;
    int rate;
    bool absolute;
  };
  // An absolute 0 differs from no rate at all: both give rate 0, but only the first sets the flag.
  // A relative change on top keeps the flag (2 + 3 = 5, still absolute), the end of the element
  // clears it, and an unreadable number never sets it.
  const Case table[] = {
      {u"x", u"x", 0, false},
      {u"<rate speed=\"3\"/>x", u"x", 3, false},
      {u"<rate absspeed=\"0\"/>x", u"x", 0, true},
      {u"<rate absspeed=\"2\"/><rate speed=\"3\"/>x", u"x", 5, true},
      {u"<rate absspeed=\"4\">a</rate>x", u"x", 0, false},
      {u"<rate absspeed=\"4\">x</rate>b", u"x", 4, true},
      {u"<rate absspeed=\"fast\"/>x", u"x", 0, false},
  };
  for (const auto& c : table) {
    const std::string what(c.markup.begin(), c.markup.end());
    // Without this flag a case whose text never appears would pass, because the loop would simply
    // check nothing.
    bool found = false;
    for (const SpeechEvent& e : ReadSapiXml(c.markup)) {
      if (e.Text != c.text) continue;
      found = true;
      EXPECT_EQ(e.State.Rate, c.rate) << what;
      EXPECT_EQ(e.State.RateIsAbsolute, c.absolute) << what;
    }
    EXPECT_TRUE(found) << what;
  }
}

TEST(SapiXmlReader, SpeaksEveryLessThanAndAmpersandThatOpensNoMarkup) {
  // input -> the text that must be spoken
  struct Case {
    std::u16string_view markup, text;
  };
  // Markup has to be complete to count: an unclosed comment or tag is spoken as it stands, and so
  // are references to code zero, to half a surrogate pair and to numbers beyond Unicode. In the
  // doubled "<<rate" the first sign is text and the second opens a real tag. Unknown elements
  // vanish but their content stays, and "great pause" leaves one blank, so the sentences around it
  // do not stick together.
  const Case table[] = {
      {u"a < b", u"a < b"},
      {u"x<y и z>w", u"x<y и z>w"},
      {u"AT&T", u"AT&T"},
      {u"&nbsp;пробел", u"&nbsp;пробел"},
      {u"&#0; &#xD800; &#99999999;", u"&#0; &#xD800; &#99999999;"},
      {u"<1> <> </ > <a b> <a b=1>", u"<1> <> </ > <a b> <a b=1>"},
      {u"<!-- без конца", u"<!-- без конца"},
      {u"<rate absspeed=\"5\" конец", u"<rate absspeed=\"5\" конец"},
      {u"<rate absspeed=\"5\"/конец", u"<rate absspeed=\"5\"/конец"},
      {u"<", u"<"},
      {u"&", u"&"},
      {u"<<rate absspeed=\"1\"/>", u"<"},
      {u"&lt;&amp;&gt;&quot;&apos;&#1071;&#x42F;&#x1F600;", u"<&>\"'ЯЯ\U0001F600"},
      {u"<emph>слово</emph> и <b>жирный</b><br/>", u"слово и жирный"},
      {u"<!-- заметка --><?pi data?>текст", u"текст"},
      {u"<![CDATA[a<b & c]]>", u"a<b & c"},
      {u"конец.<great pause />Начало", u"конец. Начало"},
  };
  for (const auto& c : table) {
    // Compares the joined text, so it does not matter into how many events the reader splits a
    // case.
    EXPECT_EQ(AllText(ReadSapiXml(c.markup)), c.text) << std::string(c.markup.begin(), c.markup.end());
  }
}

// The first rate end tag also closes the b and pitch elements still open inside it. The pitch and
// rate end tags after it then match nothing and are dropped, so "b" and "c" are both read in the
// starting state and merge.
TEST(SapiXmlReader, ElementEndClosesWhatWasOpenedInsideAndStrayEndsChangeNothing) {
  auto events = ReadSapiXml(u"<rate absspeed=\"5\"><b><pitch absmiddle=\"2\">a</rate>b</pitch></rate>c");
  const SpeechEvent* a = TextWith(events, u"a");
  const SpeechEvent* b = TextWith(events, u"bc");  // same prosody: one event
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->State.Rate, 5);
  EXPECT_EQ(a->State.Pitch, 2);
  EXPECT_EQ(b->State, ProsodyState{});
}

TEST(SapiXmlReader, NamesInAnyCaseAndSilencesInOrder) {
  auto events =
      ReadSapiXml(u"<Rate AbsSpeed='4'/>раз<silence msec=\"1000\"/>два<SILENCE MSEC=\"-20\"/><silence/>три");
  // The count is part of the check: the last two silence tags, one negative and one without a
  // length, leave a single silence of 0 ms between them.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].Text, u"раз");
  EXPECT_EQ(events[0].State.Rate, 4);
  EXPECT_EQ(events[1].Kind, SpeechEventKind::Silence);
  EXPECT_EQ(events[1].SilenceMs, 1000);
  EXPECT_EQ(events[2].Text, u"два");
  EXPECT_EQ(events[3].Kind, SpeechEventKind::Silence);
  EXPECT_EQ(events[3].SilenceMs, 0);
  EXPECT_EQ(events[4].Text, u"три");
}

TEST(SapiXmlReader, EmptyMarkupGivesNoEvents) {
  EXPECT_TRUE(ReadSapiXml(u"").empty());
  EXPECT_TRUE(ReadSapiXml(u"<xml version=\"1.0\"><sapi></sapi></xml>").empty());
  // A lone blank inside the envelope is still text, unlike an envelope with nothing in it.
  EXPECT_EQ(AllText(ReadSapiXml(u"<xml version=\"1.0\"><sapi> </sapi></xml>")), u" ");
  // The plain reader treats no tag as markup, so the whole string comes back as text.
  EXPECT_EQ(AllText(ReadPlainText(u"<rate absspeed=\"1\"/>")), u"<rate absspeed=\"1\"/>");
}
