#pragma once

// What screen readers learn of the windows beyond what Qt tells by itself: the tag
// list is a window (a plain top-level widget is only a "filler" to them), and the
// picture view is an image.
namespace Accessibility {

// Installs the program's accessibility factory (once).
void install();

} // namespace Accessibility
