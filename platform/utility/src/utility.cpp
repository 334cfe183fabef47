// Grows with the project model, the file cipher, services and the database layer.
