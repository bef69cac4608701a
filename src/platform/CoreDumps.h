#pragma once

// A release build leaves no core file and lets no other process of the user read its
// memory: the account password is in it while the wizard's window is shown. Debug builds
// keep both for debugging. Returns false when the system refused.
bool DisableCoreDumps();
