#pragma once

// Registers the pictures compiled into the GUI library; call once after QApplication exists.
void PultaroInitResources();
