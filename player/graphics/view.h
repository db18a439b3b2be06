// Views: a picture or animation with its mode, palette, frames and XMS block.
#pragma once

#include <cstdint>

struct ViewRec {
    std::uint16_t XMSHandle;
};
using ViewPtr = ViewRec *;

extern ViewPtr CurrentView;
extern ViewPtr NewView;

void InitViews();
ViewPtr StartingView();
int ViewHWInit(ViewPtr theView, int clr);
