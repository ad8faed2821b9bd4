#include "model/LoadProgress.h"

LoadProgress::LoadProgress(Boolean show, int rows, ConstStr255Param message) {
    (void)show;
    (void)rows;
    (void)message;
}

LoadProgress::~LoadProgress() = default;

void LoadProgress::SetValue(int value) { (void)value; }
