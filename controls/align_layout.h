// Lays out docked controls the way a form does: top-docked ones are stacked
// from the top in the order they were added, bottom-, left- and right-docked
// ones likewise from their edges, and the client control takes what is left.
// Hidden controls take no room. Controls with alNone are not managed.
#pragma once

#include <QLayout>
#include <vector>

#include "controls/align.h"

class TAlignLayout : public QLayout {
  Q_OBJECT
 public:
  explicit TAlignLayout(QWidget* parent);
  ~TAlignLayout() override;

  // The layout of `parent`, created on first use.
  static TAlignLayout* Of(QWidget* parent);

  // Docks `control` (a child of the parent widget). `size` is its height for
  // alTop/alBottom and its width for alLeft/alRight.
  void SetAlign(QWidget* control, TAlign align, int size);
  TAlign AlignOf(const QWidget* control) const;
  int SizeOf(const QWidget* control) const;
  void SetSize(QWidget* control, int size);
  // The nearest visible control docked to the same edge before `control`:
  // the one a splitter resizes.
  QWidget* DockedBefore(const QWidget* control) const;

  // QLayout
  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(items_.size()); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  struct Item {
    QLayoutItem* item;
    TAlign align;
    int size;
  };
  const Item* Find(const QWidget* control) const;
  std::vector<Item> items_;
};
