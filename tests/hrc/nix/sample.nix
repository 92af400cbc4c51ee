# A development shell
{ pkgs ? import <nixpkgs> {} }:
let
  version = "1.2.0";
in pkgs.mkShell {
  name = "prismel-${version}";
  buildInputs = with pkgs; [ cmake ninja gtest ];
  shellHook = ''
    echo "ready: ${version}"
  '';
  src = ./src;
  doCheck = true; /* run the tests */
  jobs = 4;
}
