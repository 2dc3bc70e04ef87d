// Word 97 documents for the scaling benchmark, built with the compound-file
// builder of the DOC reader's tests; run.py asks for one document at a time.
//
//   bench_scaling_doc KIND N OUT
//
// KIND footnotes   one paragraph with N footnote references, N footnotes
//      pieces      N pieces of text, one short paragraph each
//      paragraphs  N paragraphs of prose in one piece
//      lists       N list paragraphs, each in a list of its own up to 16,384 lists,
//                  then taking the lists in turn
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cfb_builder.h"

using namespace cfbtest;

namespace {

const std::u16string kWords = u"Марта 25 числа случилось в Петербурге необыкновенно странное происшествие. ";

// The paragraph properties of N paragraphs in FKP pages of their own, with
// the bin table that finds them: the builder's own paragraph table holds one
// page, too few for the list benchmark.
// Paragraph r gets the property modifiers sprmsOf(r), all of one size.
template <typename SprmsOf>
void AddParagraphPages(std::string& word, std::string& table, const std::u16string& text, uint32_t firstFc,
                       SprmsOf sprmsOf) {
  std::vector<uint32_t> marks;
  for (uint32_t k = 0; k < text.size(); ++k) {
    if (text[k] == u'\r') marks.push_back(k);
  }
  const size_t groupSize = 2 + 2 * ((2 + sprmsOf(0).size() + 1) / 2);
  const size_t perPage = (511 - 4) / (4 + 13 + groupSize);
  std::string bins;
  std::vector<uint32_t> pageFcs;
  std::vector<uint32_t> pageNumbers;
  uint32_t runStart = firstFc;
  for (size_t from = 0; from < marks.size(); from += perPage) {
    const size_t runs = std::min(perPage, marks.size() - from);
    word.resize((word.size() + 511) / 512 * 512, '\0');
    pageNumbers.push_back(static_cast<uint32_t>(word.size() / 512));
    pageFcs.push_back(runStart);
    std::string page(512, '\0');
    Put32(page, 0, runStart);
    size_t at = 4 * (runs + 1) + 13 * runs;
    for (size_t r = 0; r < runs; ++r) {
      const uint32_t end = firstFc + 2 * (marks[from + r] + 1);
      Put32(page, 4 * (r + 1), end);
      runStart = end;
      at += at & 1;
      page[4 * (runs + 1) + 13 * r] = static_cast<char>(at / 2);
      const std::string sprms = sprmsOf(from + r);
      const size_t size = 2 + sprms.size();
      page[at] = 0;
      page[at + 1] = static_cast<char>((size + 1) / 2);
      page.replace(at + 4, sprms.size(), sprms);
      at += 2 + 2 * ((size + 1) / 2);
    }
    page[511] = static_cast<char>(runs);
    word += page;
  }
  pageFcs.push_back(runStart);
  for (uint32_t fc : pageFcs) {
    std::string v(4, '\0');
    Put32(v, 0, fc);
    bins += v;
  }
  for (uint32_t pn : pageNumbers) {
    std::string v(4, '\0');
    Put32(v, 0, pn);
    bins += v;
  }
  Put32(word, 258, static_cast<uint32_t>(table.size()));
  Put32(word, 262, static_cast<uint32_t>(bins.size()));
  table += bins;
}

constexpr int kMaxLists = 16384;

std::string Lists(int n) {
  Word97 w;
  std::u16string text;
  for (int i = 0; i < n; ++i) text += u"Пункт списка\r";
  w.pieces = {{text, false}};
  w.counts = CountsOf(text);
  // As many lists as list paragraphs, up to the 16,384 that leave the list
  // count of a document (a 16-bit number) well within its range; beyond
  // that the paragraphs take the lists in turn.
  const int listCount = std::min(n, kMaxLists);
  std::vector<Word97::ListLevel> lists;
  std::vector<uint32_t> ids;
  for (int i = 0; i < listCount; ++i) {
    lists.push_back({static_cast<uint32_t>(1000 + i), 1, 0, std::u16string(u"\0.", 2)});
    ids.push_back(static_cast<uint32_t>(1000 + i));
  }
  w.listTables = Word97::ListTables(lists);
  w.listOverrides = Word97::ListOverrides(ids);
  std::string table;
  std::string word = w.WordStream(&table);
  // Paragraph i in list i + 1 (the overrides count from 1): each one's list
  // is looked up by the override's id.
  AddParagraphPages(word, table, text, 1024, [listCount](size_t i) {
    return Word97::ListItem(static_cast<uint16_t>(i % static_cast<size_t>(listCount) + 1));
  });
  return Build({{u"Root Entry", 5, ""}, {u"WordDocument", 2, word}, {u"1Table", 2, table}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_scaling_doc footnotes|pieces|paragraphs|lists N OUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int n = std::atoi(argv[2]);
  std::string bytes;
  if (kind == "footnotes") {
    std::u16string main = u"Текст";
    main += std::u16string(static_cast<size_t>(n), u'\x02');
    main += u"\r";
    std::u16string notes;
    for (int i = 0; i < n; ++i) notes += u"\x02 Сноска\r";
    Word97 w;
    w.pieces = {{main + notes, false}};
    w.counts = {static_cast<uint32_t>(main.size()), static_cast<uint32_t>(notes.size()), 0, 0, 0, 0, 0, 0};
    bytes = w.File();
  } else if (kind == "pieces") {
    Word97 w;
    std::u16string all;
    for (int i = 0; i < n; ++i) {
      w.pieces.push_back(
          {u"Кусок текста " + std::u16string(1, static_cast<char16_t>(u'А' + i % 32)) + u"\r", false});
      all += w.pieces.back().text;
    }
    w.counts = CountsOf(all);
    bytes = w.File();
  } else if (kind == "paragraphs") {
    std::u16string text;
    for (int i = 0; i < n; ++i) text += kWords + kWords + u"\r";
    Word97 w;
    w.pieces = {{text, false}};
    w.counts = CountsOf(text);
    bytes = w.File();
  } else if (kind == "lists") {
    bytes = Lists(n);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", argv[1]);
    return 2;
  }
  std::ofstream(argv[3], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return 0;
}
