// burnrun/devpatch.h: device-specific changes to the generic model.
//
// Some device families have macrocell modes, global mode fuses or wiring
// that the generic builder does not express. After the generic model is
// built, a fixed sequence of patches runs, each chosen by a device
// attribute bit, the device's string 1 or its title (exactly or by
// prefix). Patches that change nothing are passed; the others are not
// built yet, and a device that needs one ends the run saying so (exit 2).
#pragma once

struct sim_build;

/// Applies every patch whose condition the device meets, in their order.
void sim_device_patches(sim_build& b);
