// A column of TDBGrid: the field it shows, its title and their colours.
#pragma once

#include <QString>

#include "controls/color.h"

struct TColumnTitle {
  QString Caption;
  TColor Color = clBtnFace;
};

class TColumn {
 public:
  QString FieldName;
  TColumnTitle Title;
  TColor Color = clWindow;
  int Index = 0;
};
