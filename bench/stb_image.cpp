// stb_image's implementation, for the TGA peer benchmark; its TGA reader is all we use.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>
