// The view's layout table (its controls, images and commands), registered once.
#pragma once

void RegisterDorvuAUViewLayout();
