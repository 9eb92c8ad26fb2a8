// The cairo functions that bitmaps, the canvas and print jobs call, from the
// library loaded the first time a surface is needed: a report that never
// draws does not map it and the libraries it depends on.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/core/Exceptions.h"
#include "platform/system/SharedLibrary.h"

// Lists once, as an X-macro, the cairo functions that the platform's drawing code may call. The
// table declared below applies the list to build TCairoLibrary, and callers reach an entry through
// the accessor, as in Cairo().cairo_create(surface). Types, constants and prototypes still come
// from the cairo headers, so those headers are needed to compile even though the library itself is
// loaded at run time. To use another function, add its exact exported name here first; each line
// but the last ends in a backslash, or the macro would stop short.
#define VLX_CAIRO_FUNCTIONS(X)                                                                     \
  X(cairo_arc)                                                                                     \
  X(cairo_close_path)                                                                              \
  X(cairo_create)                                                                                  \
  X(cairo_destroy)                                                                                 \
  X(cairo_fill)                                                                                    \
  X(cairo_format_stride_for_width)                                                                 \
  X(cairo_get_source)                                                                              \
  X(cairo_image_surface_create)                                                                    \
  X(cairo_image_surface_create_for_data)                                                           \
  X(cairo_image_surface_get_data)                                                                  \
  X(cairo_image_surface_get_stride)                                                                \
  X(cairo_line_to)                                                                                 \
  X(cairo_matrix_init)                                                                             \
  X(cairo_move_to)                                                                                 \
  X(cairo_paint)                                                                                   \
  X(cairo_pattern_create_for_surface)                                                              \
  X(cairo_pattern_destroy)                                                                         \
  X(cairo_pattern_set_extend)                                                                      \
  X(cairo_pattern_set_filter)                                                                      \
  X(cairo_pdf_surface_create_for_stream)                                                           \
  X(cairo_rectangle)                                                                               \
  X(cairo_restore)                                                                                 \
  X(cairo_save)                                                                                    \
  X(cairo_scale)                                                                                   \
  X(cairo_set_antialias)                                                                           \
  X(cairo_set_dash)                                                                                \
  X(cairo_set_fill_rule)                                                                           \
  X(cairo_set_line_cap)                                                                            \
  X(cairo_set_line_join)                                                                           \
  X(cairo_set_line_width)                                                                          \
  X(cairo_set_source)                                                                              \
  X(cairo_set_source_rgba)                                                                         \
  X(cairo_set_source_surface)                                                                      \
  X(cairo_show_page)                                                                               \
  X(cairo_stroke)                                                                                  \
  X(cairo_surface_destroy)                                                                         \
  X(cairo_surface_finish)                                                                          \
  X(cairo_surface_flush)                                                                           \
  X(cairo_surface_mark_dirty)                                                                      \
  X(cairo_surface_status)                                                                          \
  X(cairo_transform)                                                                               \
  X(cairo_translate)

// Expands the list into the type that Cairo() returns, so the members a caller can use are the
// names above and nothing else from cairo. A call to a function that is not listed fails to
// compile when made through the table. A direct call such as cairo_fill(cr) would compile, because
// cairo.h declares it, but it would go past the table and need the library at link time, which
// defeats loading it on demand. Callers get a const reference and so cannot replace entries. The
// list macro stays defined after this line, and its entries must be functions, not cairo's
// constants or macros.
VLX_LIBRARY_TABLE(TCairoLibrary, VLX_CAIRO_FUNCTIONS)

// Loads the library on the first call; raises EOutOfResources naming it when
// it cannot be loaded.
const TCairoLibrary &Cairo();
