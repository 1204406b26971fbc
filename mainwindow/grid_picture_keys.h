// Ctrl+C and Ctrl+V (Ctrl+Ins, Shift+Ins) on a graphic cell of the grid:
// the cell's picture to the clipboard, and the clipboard's picture into
// the cell, stored at once as a chosen picture is (picture_store.h). Other
// cells keep the grid's own keys.
#pragma once

#include <QObject>

class TField;
class TfMain;

class TGridPictureKeys : public QObject {
  Q_OBJECT
 public:
  explicit TGridPictureKeys(TfMain* form);

  void CopyPicture(TField& field);
  void PastePicture(TField& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The grid's current cell when it is a graphic field's, else nullptr.
  TField* GraphicCell() const;
  TfMain* form_;
};
