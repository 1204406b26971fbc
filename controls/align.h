// How a control sits in its parent: docked to an edge, filling what is left,
// or placed by its own geometry.
#pragma once

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
