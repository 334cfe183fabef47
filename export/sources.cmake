# sources of export/
