#pragma once

// The property panel framework and its row kinds; what an instrument kind includes to build
// its listing.
#include "editing/font_description.h"
#include "editing/property_editor_base.h"
#include "editing/property_rows.h"
