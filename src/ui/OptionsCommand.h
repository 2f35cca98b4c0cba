#pragma once

// The commands of the Options popup. The window names each menu item (mnuMinimize,
// mnuOntop, ...) for screen readers and tests; the logic knows only these.
enum class OptionsCommand
{
    Minimize,   // mnuMinimize: Minimize on Use
    Ontop,      // mnuOntop: Always on Top
    ActiveCap,  // mnuActiveCap: Hot Caption
    Settings,   // mnuSettings
    Directory,  // mnuDirectory
    ManualDial, // mnuManualDial
    Hangup,     // mnuHangup
    About,      // mnuAbout
};
