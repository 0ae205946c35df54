#pragma once
// The audio module's registration of its life-cycle callbacks (added to the static module registrations
// by the audio manager's unit, which every program with audio links).
void RegisterModule_Audio();
