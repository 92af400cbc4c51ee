# fish settings
set -gx EDITOR vim
function greet --description 'say hello'
    set name $argv[1]
    if test -z "$name"
        echo "Hello, $USER!" # nobody named
    else
        echo 'Hi '$name
    end
    return 0
end
