// The window's pictures, drawn by the program itself at start: the button
// glyphs of the image list, the window and tray icon and the about panel's
// logo.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

namespace tovik {

// The image list of the main window. Each image is 32 x 16 pixels: a pair
// of 16 x 16 glyphs, the normal one left, the disabled one right.
//   0 start          1 pause (shown while working)
//   2 show settings  3 hide settings
//   4 open book      5 choose folder     6 listen
//   7 (spare)        8 help              9 hide help
//  10 hide dictionary  11 show dictionary
//  12 new entry     13 delete entry     14 find
//  15 proper names  16 save dictionary
class TImageList {
 public:
  TImageList();
  int Count() const { return static_cast<int>(images_.size()); }
  // The picture of image `index`; a null pixmap for an index out of range.
  QPixmap Image(int index) const;

 private:
  std::vector<QPixmap> images_;
};

// The images of TImageList by what they show (the value is the index).
enum class TGlyph : int {
  Start = 0,
  Pause = 1,
  ShowSettings = 2,
  HideSettings = 3,
  OpenBook = 4,
  ChooseFolder = 5,
  Listen = 6,
  Help = 8,
  HideHelp = 9,
  HideDictionary = 10,
  ShowDictionary = 11,
  NewEntry = 12,
  DeleteEntry = 13,
  Find = 14,
  ProperNames = 15,
  SaveDictionary = 16,
};

// The program's icon (window and tray).
QIcon TovikIcon();
// The logo of the about panel's strip, `width` x `height` pixels.
QPixmap TovikLogo(int width, int height);

}  // namespace tovik
