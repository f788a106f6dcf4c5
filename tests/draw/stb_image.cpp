// The reference decoder for the cross-check, built from the Debian libstb-dev header.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>
