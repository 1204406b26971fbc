// A bevelled panel with an optional centred caption and a tooltip.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/color.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut bevel);

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The tooltip text; shown only while the effective ShowHint is true.
  QString Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return show_hint_; }
  // Setting ShowHint stops taking it from the parent, as in a form designer.
  void SetShowHint(bool show);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool parent);
  bool EffectiveShowHint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateToolTip();
  void UpdateMargins();
  QString caption_;
  TAlignment alignment_ = taCenter;
  TBevelCut bevel_outer_ = bvRaised;
  TColor color_ = clBtnFace;
  QString hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
};
