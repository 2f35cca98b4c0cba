#pragma once

// What a screen reader finds of the program's popups when it walks the
// accessible tree down from the application, as one does over the Linux
// accessibility bus (AT-SPI):
// - Qt lists only the top-level windows that are not popups as the
//   application's children, so an open menu (the Options popup, the window
//   menu, a port button's menu) could be found only through its events. The
//   application here lists every popup on screen after those windows.
// - A radio button that shows a menu of its own on a right-click or the
//   Menu key (the settings dialog's port buttons) says so: it offers the
//   action that opens the menu (ShowMenu), which Qt passes on to AT-SPI, and
//   has the state "has popup", which Qt 6.4's bridge to AT-SPI leaves out.
//   Qt's own interface says either only of a push button given a menu. Its
//   Toggle action clicks the button, so that the program hears of it.
namespace PopupAccessibility {

// Hands Qt the interfaces above; later calls do nothing. Called right after
// the QApplication is made (which hands Qt the interfaces of its widgets,
// asked after ours): the application's interface is made the first time a
// screen reader asks for it, and kept.
void install();

} // namespace PopupAccessibility
