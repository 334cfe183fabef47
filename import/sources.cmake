# sources of import/
