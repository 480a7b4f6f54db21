// The 23 toolbar and menu pictures: complete 24-bit BMP files held in the
// program's data, drawn once at start-up and registered with the kit.
#pragma once

#include <cstdint>

// Each points to the first byte of its BMP file (null before IMAGES_INIT).
extern const uint8_t* BUTSTEP;
extern const uint8_t* BUTSTEPOVER;
extern const uint8_t* BUTAUTO;
extern const uint8_t* BUTSTOP;
extern const uint8_t* BUTCURSOR;
extern const uint8_t* BUTRUNEND;
extern const uint8_t* BUTRUNEXIT;
extern const uint8_t* BUTKILL;
extern const uint8_t* BUTEXEMOD;
extern const uint8_t* BUTRUNCRASH;
extern const uint8_t* BUTFREE;
extern const uint8_t* BUTBRKP;
extern const uint8_t* BUTBRKC;
extern const uint8_t* BUTBRKT;
extern const uint8_t* BUTBRKN;
extern const uint8_t* BUTBRKD;
extern const uint8_t* BUTRERUN;
extern const uint8_t* BUTLASTEXE;
extern const uint8_t* BUTATTCH;
extern const uint8_t* BUTFILE;
extern const uint8_t* BUTTOOL;
extern const uint8_t* BUTUPDATE;
extern const uint8_t* BUTNOUPDATE;

constexpr int IMAGECOUNT = 23;

// One picture: its name, its global, its size in pixels.
struct TIMAGEDEF {
  const char* name;
  const uint8_t** data;
  int width;
  int height;
};
extern const TIMAGEDEF IMAGEDEFS[IMAGECOUNT];

// Draws the pictures (first call only) and sets their globals.
void IMAGES_INIT();
// IMAGES_INIT, then registers every picture with the kit with its length.
void IMAGES_REGISTER();
// Byte length of a picture (its BMP file size field); 0 for null.
int64_t IMAGE_LENGTH(const uint8_t* bmp);
