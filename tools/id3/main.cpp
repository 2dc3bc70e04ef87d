// id3: writes an ID3 tag into an MP3 file.
//
//   id3 [-1] [-2] [-d] [-t title] [-a artist] [-l album] [-n track] [-y year]
//       [-g genre] [-c comment] file.mp3
//
// -2 writes an ID3v2.3 tag (UTF-16 where the text needs it), -1 an ID3v1 tag;
// without either, an ID3v2 tag is written. -d removes the tags the file already
// has before the new one is written. Texts are taken as UTF-8.
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFile = 1;

void PrintUsage() {
  std::fputs(
      "usage: id3 [-1] [-2] [-d] [-t title] [-a artist] [-l album] [-n track] [-y year]\n"
      "           [-g genre] [-c comment] file.mp3\n",
      stderr);
}

struct Request {
  bool v1 = false, v2 = false, deleteOld = false;
  std::optional<std::string> title, artist, album, track, year, genre, comment;
  std::string file;
};

TagLib::String Utf8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// A track or year must be a plain number.
bool ParseNumber(const std::string& text, unsigned* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

bool ParseArguments(int argc, char** argv, Request* r) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() != 2 || arg[0] != '-') {
      if (!r->file.empty() || i != argc - 1) return false;
      r->file = arg;
      continue;
    }
    auto value = [&](std::optional<std::string>* field) {
      if (i + 1 >= argc) return false;
      *field = argv[++i];
      return true;
    };
    bool ok = true;
    switch (arg[1]) {
      case '1': r->v1 = true; break;
      case '2': r->v2 = true; break;
      case 'd': r->deleteOld = true; break;
      case 't': ok = value(&r->title); break;
      case 'a': ok = value(&r->artist); break;
      case 'l': ok = value(&r->album); break;
      case 'n': ok = value(&r->track); break;
      case 'y': ok = value(&r->year); break;
      case 'g': ok = value(&r->genre); break;
      case 'c': ok = value(&r->comment); break;
      default: ok = false;
    }
    if (!ok) return false;
  }
  if (!r->v1 && !r->v2) r->v2 = true;
  return !r->file.empty();
}

bool Apply(TagLib::Tag* tag, const Request& r, std::string* error) {
  if (r.title) tag->setTitle(Utf8(*r.title));
  if (r.artist) tag->setArtist(Utf8(*r.artist));
  if (r.album) tag->setAlbum(Utf8(*r.album));
  if (r.genre) tag->setGenre(Utf8(*r.genre));
  if (r.comment) tag->setComment(Utf8(*r.comment));
  unsigned n = 0;
  if (r.track) {
    if (!ParseNumber(*r.track, &n)) {
      *error = "track must be a number: " + *r.track;
      return false;
    }
    tag->setTrack(n);
  }
  if (r.year) {
    if (!ParseNumber(*r.year, &n)) {
      *error = "year must be a number: " + *r.year;
      return false;
    }
    tag->setYear(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Request r;
  if (!ParseArguments(argc, argv, &r)) {
    PrintUsage();
    return kExitUsage;
  }
  struct stat st {};
  if (stat(r.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "id3: %s: no such file\n", r.file.c_str());
    return kExitFile;
  }

  TagLib::MPEG::File file(r.file.c_str());
  if (!file.isValid()) {
    std::fprintf(stderr, "id3: %s: not an MP3 file\n", r.file.c_str());
    return kExitFile;
  }
  if (r.deleteOld) file.strip(TagLib::MPEG::File::AllTags);

  std::string error;
  int tags = 0;
  if (r.v2) {
    tags |= TagLib::MPEG::File::ID3v2;
    if (!Apply(file.ID3v2Tag(true), r, &error)) {
      std::fprintf(stderr, "id3: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  if (r.v1) {
    tags |= TagLib::MPEG::File::ID3v1;
    Apply(file.ID3v1Tag(true), r, &error);
  }
  // Keep what -d did not remove; ID3v2.3 is what most players read.
  if (!file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate)) {
    std::fprintf(stderr, "id3: %s: cannot write the tag\n", r.file.c_str());
    return kExitFile;
  }
  return 0;
}
