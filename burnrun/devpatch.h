// burnrun/devpatch.h: device-specific changes to the generic model.
//
// Some device families have macrocell modes, global mode fuses or wiring
// that the generic builder does not express. After the generic model is
// built, a fixed sequence of patches runs, each chosen by a device
// attribute bit, the device's string 1 or its title (exactly or by
// prefix). Patches that change nothing are passed.
//
// A patch reads fuse and signal numbers fixed by its family. A device that
// carries the family's title (or string 1) but lacks one of them ends the
// run with Device File Error 47 naming it. A P29M register asked for a
// variant its type lacks is Logical Error 6047 with its pin: the run fails.
#pragma once

struct sim_build;

/// Applies every patch whose condition the device meets, in their order.
void sim_device_patches(sim_build& b);
