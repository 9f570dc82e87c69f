#include "ui/docaccess.h"

#include "core/pending.h"

WINDOW docwin_get_window(DocContext*) {
  PENDING_COMPONENT("docwin");
  return NULL_WIN;
}

int docwin_get_unit(DocContext*) {
  PENDING_COMPONENT("docwin");
  return 0;
}
