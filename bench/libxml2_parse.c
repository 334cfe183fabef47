/* The reference of the import benchmark: libxml2 alone parses a file into
   its tree and frees it, in a process of its own. */
#include <libxml/parser.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  xmlDocPtr doc = xmlReadFile(argv[1], NULL, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
  if (!doc) return 1;
  xmlFreeDoc(doc);
  return 0;
}
