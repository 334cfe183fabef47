# sources of pdms/
