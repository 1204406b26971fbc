// The picture files a graphic field takes: every format Qt's image readers
// know (a BMP is stored as it is, the others become one), for the filters
// of the choosers that offer them.
#pragma once

#include <QString>

// A chooser filter ("description|patterns|..." with patterns separated by
// ';'): "All pictures" with every pattern first, then each format with its
// own patterns, then "All files".
QString PictureChooserFilter();
