// The sub-commands of "Read:" that open or change image files.
#pragma once

// [gui thread] "Read: image|file name [t=off] [i=n] [p=n] [g=n]" with
// `args[0]` the sub-command: the number of images read plus 1, 1 when
// nothing was added.
int Read_Image_Command(int nb_arg, char** args);

// [gui thread] "Read: offset name index value": sets the offset of one image
// of an open file and rebuilds the tree. 1 handled (also when refused with a
// message); 0 for a wrong argument count.
int Read_Offset_Command(int nb_arg, char** args);
