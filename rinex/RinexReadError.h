#pragma once
// Ends a run whose input could not be read (errno of the failed read); ConvertToRinex reports it.
struct RinexReadError {
  int error = 0;
};
