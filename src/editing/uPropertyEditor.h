#pragma once

// The property panel framework and its row kinds; what an instrument kind includes to build
// its listing.
#include "editing/uFontDesc.h"
#include "editing/uPropertyEditorBase.h"
#include "editing/uPropertyEditorRows.h"
