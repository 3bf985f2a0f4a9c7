// Linked with one folder's library in full and nothing but the libraries that folder may use: a
// call across a boundary the folders do not allow is an undefined reference here.
int main() {
    return 0;
}
