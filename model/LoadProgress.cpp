#include "model/LoadProgress.h"

LoadProgress::LoadProgress(Boolean show, int rows) {
    (void)show;
    (void)rows;
}

LoadProgress::~LoadProgress() = default;

void LoadProgress::SetValue(int value) { (void)value; }
